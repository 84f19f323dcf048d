// @vitest-environment node
// What each page loads before it can show anything: the packages its entry reaches through static
// imports. Dynamic imports load later and type-only imports load nothing, so neither counts.
import { existsSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

const src = resolve(import.meta.dirname, '../src');

const STATIC_IMPORT = /^\s*(?:import|export)\s+(?!type\s)(?:[^'";]*?\sfrom\s+)?['"]([^'"]+)['"]/gm;

function resolveSource(from: string, specifier: string): string {
  const base = resolve(dirname(from), specifier);
  const candidates = [base, `${base}.ts`, `${base}.tsx`, join(base, 'index.ts'), join(base, 'index.tsx')];
  const found = candidates.find((path) => existsSync(path) && statSync(path).isFile());
  if (!found) throw new Error(`${from}: cannot resolve ${specifier}`);
  return found;
}

function packageName(specifier: string): string {
  const parts = specifier.split('/');
  return specifier.startsWith('@') ? parts.slice(0, 2).join('/') : parts[0]!;
}

/** The packages that a page entry reaches through static imports. */
function staticPackages(entry: string): Set<string> {
  const packages = new Set<string>();
  const seen = new Set<string>();
  const pending = [entry];
  for (let file = pending.pop(); file !== undefined; file = pending.pop()) {
    if (seen.has(file)) continue;
    seen.add(file);
    if (!/\.tsx?$/.test(file)) continue;
    for (const [, specifier] of readFileSync(file, 'utf8').matchAll(STATIC_IMPORT)) {
      if (specifier!.startsWith('.')) pending.push(resolveSource(file, specifier!));
      else packages.add(packageName(specifier!));
    }
  }
  return packages;
}

const AI_SDK = ['ai', '@ai-sdk/anthropic', '@ai-sdk/google', '@ai-sdk/openai', '@openrouter/ai-sdk-provider', 'zod'];

describe('what a page loads at start', () => {
  it.each(['input', 'listening', 'loading', 'popup'])('the %s page carries no animation library and no AI client', (page) => {
    const packages = staticPackages(join(src, 'pages', page, 'main.tsx'));
    expect(packages).toContain('react');
    for (const heavy of ['motion', ...AI_SDK]) expect(packages, heavy).not.toContain(heavy);
  });

  it('the main page leaves the AI client to a later load', () => {
    const packages = staticPackages(join(src, 'pages', 'index', 'main.tsx'));
    expect(packages).toContain('motion');
    for (const heavy of AI_SDK) expect(packages, heavy).not.toContain(heavy);
  });
});
