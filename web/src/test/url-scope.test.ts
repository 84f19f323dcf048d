// The URL table that the host's scope check is tested with, held against the WHATWG URL class and
// the URL Pattern reference implementation, so host and standard agree on every case.
// @vitest-environment node
import { readFileSync } from 'node:fs';
import { URL as WhatwgUrl } from 'node:url';
import { URLPattern } from 'urlpattern-polyfill/urlpattern';
import { describe, expect, it } from 'vitest';

interface ScopeValue {
  url: string;
}
interface Scope {
  allow: ScopeValue[];
  deny: ScopeValue[];
}
interface UrlCase {
  scope: string;
  url: string;
  normalized: string | null;
  admitted?: boolean;
  whatwgOnly?: string;
}
interface PatternCase {
  pattern: string;
  url?: string;
  matches?: boolean;
  refused?: boolean;
  subsetOnly?: string;
}
interface Fixture {
  scopes: Record<string, Scope>;
  cases: UrlCase[];
  patterns: PatternCase[];
}

const fixture = JSON.parse(
  readFileSync(new URL('../../../tests/fixtures/url_scope_cases.json', import.meta.url), 'utf8'),
) as Fixture;

function parse(text: string): string | null {
  try {
    return new WhatwgUrl(text).href;
  } catch {
    return null;
  }
}

function admits(scope: Scope, href: string): boolean {
  const matches = (values: ScopeValue[]) => values.some((value) => new URLPattern(value.url).test(href));
  return !matches(scope.deny) && matches(scope.allow);
}

describe('URL scope cases', () => {
  const checked = fixture.cases.filter((c) => !c.whatwgOnly);
  const refusedHereOnly = fixture.cases.filter((c) => c.whatwgOnly);

  it.each(checked)('$scope: $url', (c) => {
    const href = parse(c.url);
    expect(href).toBe(c.normalized);
    if (href === null) return;
    expect(c.admitted).toBeTypeOf('boolean');
    expect(admits(fixture.scopes[c.scope], href)).toBe(c.admitted);
  });

  // The host refuses these on purpose although the standard parses them.
  it.each(refusedHereOnly)('refused by the host only: $url ($whatwgOnly)', (c) => {
    expect(c.normalized).toBeNull();
    expect(parse(c.url)).not.toBeNull();
  });
});

describe('URL pattern cases', () => {
  const compiled = fixture.patterns.filter((c) => !c.refused);
  const refused = fixture.patterns.filter((c) => c.refused && !c.subsetOnly);
  const refusedHereOnly = fixture.patterns.filter((c) => c.subsetOnly);

  it.each(compiled)('$pattern ~ $url', (c) => {
    expect(new URLPattern(c.pattern).test(c.url)).toBe(c.matches);
  });

  it.each(refused)('refused: $pattern', (c) => {
    expect(() => new URLPattern(c.pattern)).toThrow();
  });

  // The standard reads these with syntax beyond plain wildcards, which the host does not match.
  it.each(refusedHereOnly)('refused by the host only: $pattern ($subsetOnly)', (c) => {
    expect(() => new URLPattern(c.pattern)).not.toThrow();
  });
});
