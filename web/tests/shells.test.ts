// @vitest-environment node
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { Window } from 'happy-dom';
import { describe, expect, it } from 'vitest';

const web = resolve(import.meta.dirname, '..');
// The page build under test: the one a host build embedded, when the test run names it.
const dist = process.env.OVRA_WEB_DIST ?? join(web, 'dist');

const shells = [
  { file: 'index.html', page: 'index', title: 'Ovra', rootId: 'root', icon: true, style: false },
  { file: 'input.html', page: 'input', title: 'Ovra Input', rootId: 'input-root', icon: false, style: false },
  { file: 'listening.html', page: 'listening', title: 'Ovra Listening', rootId: 'listening-root', icon: false, style: false },
  { file: 'loading.html', page: 'loading', title: 'Ovra Loading', rootId: 'loading-root', icon: true, style: true },
  { file: 'popup.html', page: 'popup', title: 'Ovra Response', rootId: 'popup-root', icon: true, style: true },
];

// Signature bytes and where they sit, per format.
const logos: Array<[string, 'png' | 'webp' | 'svg']> = [
  ['gemini.webp', 'webp'],
  ['openai.png', 'png'],
  ['openai_light.webp', 'webp'],
  ['claude.svg', 'svg'],
  ['openrouter.png', 'png'],
  ['openrouter_light.png', 'png'],
  ['openrouter.svg', 'svg'],
  ['elevenlabs.png', 'png'],
  ['elevenlabs_light.png', 'png'],
  ['grok.webp', 'webp'],
  ['grok_light.png', 'png'],
];

// Parsed only: nothing that a shell links is fetched or run.
const window = new Window({
  settings: { disableCSSFileLoading: true, disableJavaScriptFileLoading: true, disableJavaScriptEvaluation: true },
});

function parse(path: string): Document {
  return new window.DOMParser().parseFromString(readFileSync(path, 'utf8'), 'text/html') as unknown as Document;
}

/** The shell frame that both the source and the built shells keep. */
function expectFrame(doc: Document, shell: (typeof shells)[number]) {
  expect(doc.documentElement.lang).toBe('en');
  const head = [...doc.head.children];
  expect(head[0]?.getAttribute('charset')).toBe('UTF-8');
  expect(doc.querySelector('link[rel="icon"]')?.getAttribute('href') ?? null).toBe(shell.icon ? '/page-icon.svg' : null);
  expect(doc.querySelector('meta[name="viewport"]')?.getAttribute('content')).toBe('width=device-width, initial-scale=1.0');
  expect(doc.title).toBe(shell.title);
  const style = doc.querySelector('style');
  expect(style !== null).toBe(shell.style);
  if (style) expect(style.textContent).toContain(`#${shell.rootId} { width: 100vw; height: 100vh; }`);
  const body = [...doc.body.children];
  expect(body).toHaveLength(1);
  expect(body[0]!.outerHTML).toBe(`<div id="${shell.rootId}"></div>`);
}

describe('source shells', () => {
  it.each(shells)('$file loads its page script, which mounts into #$rootId', (shell) => {
    const doc = parse(join(web, shell.file));
    expectFrame(doc, shell);
    const scripts = [...doc.querySelectorAll('script')];
    expect(scripts.map((s) => [s.type, s.getAttribute('src')])).toEqual([['module', `/src/pages/${shell.page}/main.tsx`]]);
    const script = readFileSync(join(web, 'src/pages', shell.page, 'main.tsx'), 'utf8');
    expect(script).toMatch(new RegExp(`mount(Prepared)?Page\\('${shell.rootId}'`));
    expect(script).toContain("import '../../styles/app.css';");
  });
});

describe.skipIf(!existsSync(join(dist, 'index.html')))('built shells', () => {
  const fileOf = (url: string) => join(dist, url.replace(/^\//, ''));

  it.each(shells)('$file has no inline script and resolves every link', (shell) => {
    const doc = parse(join(dist, shell.file));
    expectFrame(doc, shell);

    const scripts = [...doc.querySelectorAll('script')];
    expect(scripts).toHaveLength(1);
    for (const script of scripts) {
      expect(script.type).toBe('module');
      expect(script.getAttribute('crossorigin')).toBe('');
      expect(script.textContent).toBe('');
      expect(script.getAttribute('src')).toMatch(/^\/assets\/[\w-]+\.js$/);
    }

    for (const link of doc.querySelectorAll('link[rel="modulepreload"], link[rel="stylesheet"]')) {
      expect(link.getAttribute('crossorigin'), link.outerHTML).toBe('');
    }
    const urls = [...doc.querySelectorAll('[src], link[href]')].map((e) => e.getAttribute('src') ?? e.getAttribute('href')!);
    for (const url of urls) {
      expect(url, shell.file).toMatch(/^\/[^/]/);
      expect(existsSync(fileOf(url)), url).toBe(true);
    }
  });

  it('all shells share one style sheet, whose fonts come with the build', () => {
    const sheets = shells.map((shell) =>
      [...parse(join(dist, shell.file)).querySelectorAll('link[rel="stylesheet"]')].map((l) => l.getAttribute('href')),
    );
    expect(new Set(sheets.map((s) => JSON.stringify(s))).size).toBe(1);
    expect(sheets[0]).toHaveLength(1);

    const css = readFileSync(fileOf(sheets[0]![0]!), 'utf8');
    expect(css).not.toContain('@import');
    expect(css).toContain('--color-ovra-coral:#ff6b51');
    expect(css).toContain('.vantri-card{');

    const faces = [...css.matchAll(/@font-face\{([^}]*)\}/g)].map(([, body]) => ({
      family: /font-family:([^;]+)/.exec(body!)?.[1],
      weight: /font-weight:([^;]+)/.exec(body!)?.[1],
      urls: [...body!.matchAll(/url\(([^)]+)\)/g)].map(([, url]) => url!),
    }));
    expect(new Set(faces.map((face) => face.family))).toEqual(new Set(['Sora', 'Inter Tight', 'Space Grotesk']));
    for (const face of faces) {
      const [low, high] = face.weight!.split(' ').map(Number);
      expect(low! <= 300 && high! >= 700, `${face.family} ${face.weight}`).toBe(true);
      expect(face.urls).not.toHaveLength(0);
      for (const url of face.urls) {
        expect(url).toMatch(/^\/assets\/[\w-]+\.woff2$/);
        expect(readFileSync(fileOf(url)).subarray(0, 4).toString('latin1')).toBe('wOF2');
      }
    }
  });

  it.each(logos)('images/%s is a %s', (name, format) => {
    const bytes = readFileSync(join(dist, 'images', name));
    if (format === 'png') expect(bytes.subarray(1, 4).toString('latin1')).toBe('PNG');
    // Lossless WebP carries a VP8L chunk.
    if (format === 'webp') expect(bytes.subarray(8, 16).toString('latin1')).toBe('WEBPVP8L');
    if (format === 'svg') expect(bytes.toString('utf8')).toMatch(/^<svg [^>]*width="\d+" height="\d+"/);
  });

  it('ships the page icon', () => {
    expect(readFileSync(join(dist, 'page-icon.svg'), 'utf8')).toMatch(/^<svg /);
  });
});
