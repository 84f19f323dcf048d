// Renders the provider logos under public/images/ from the npm icon package,
// so no image outside the package registry ends up in the build.
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import sharp from 'sharp';

const require = createRequire(import.meta.url);
const iconDir = join(dirname(require.resolve('@lobehub/icons-static-svg/package.json')), 'icons');
const outDir = join(dirname(fileURLToPath(import.meta.url)), '..', 'public', 'images');

const WHITE = '#ffffff';
const BLACK = '#000000';

// colour: fill for monochrome marks (drawn in currentColor); null keeps the icon's own colours.
const LOGOS = [
  { file: 'gemini.webp', icon: 'gemini-color', colour: null, width: 980, height: 980 },
  { file: 'openai.png', icon: 'openai', colour: BLACK, width: 512, height: 512 },
  { file: 'openai_light.webp', icon: 'openai', colour: WHITE, width: 512, height: 512 },
  { file: 'claude.svg', icon: 'claude-color', colour: null, width: 1200, height: 1200 },
  { file: 'openrouter.png', icon: 'openrouter', colour: WHITE, width: 640, height: 640 },
  { file: 'openrouter_light.png', icon: 'openrouter', colour: BLACK, width: 640, height: 640 },
  { file: 'openrouter.svg', icon: 'openrouter-text', colour: WHITE, width: 1200, height: 400 },
  { file: 'elevenlabs.png', icon: 'elevenlabs-text', colour: WHITE, width: 2082, height: 270 },
  { file: 'elevenlabs_light.png', icon: 'elevenlabs-text', colour: BLACK, width: 1988, height: 257 },
  { file: 'grok.webp', icon: 'groq', colour: WHITE, width: 980, height: 980 },
  { file: 'grok_light.png', icon: 'groq', colour: BLACK, width: 1000, height: 1000 },
];

// The package's icons are sized 1em and styled for inline use; give the root
// element a fixed size (the view box is centred in it) and a concrete colour.
function standalone(svg, { colour, width, height }) {
  const open = svg.match(/<svg\b[^>]*>/);
  if (!open) throw new Error('not an SVG document');
  const attributes = open[0]
    .replace(/\s(width|height|style)="[^"]*"/g, '')
    .replace(/^<svg/, `<svg width="${width}" height="${height}"`);
  const body = svg.slice(open.index + open[0].length);
  const painted = colour ? (attributes + body).replaceAll('currentColor', colour) : attributes + body;
  return svg.slice(0, open.index) + painted;
}

async function render(logo) {
  const source = await readFile(join(iconDir, `${logo.icon}.svg`), 'utf8');
  const svg = standalone(source, logo);
  const target = join(outDir, logo.file);
  if (logo.file.endsWith('.svg')) return writeFile(target, svg);
  const image = sharp(Buffer.from(svg)).resize(logo.width, logo.height, {
    fit: 'contain',
    background: { r: 0, g: 0, b: 0, alpha: 0 },
  });
  const encoded = logo.file.endsWith('.webp') ? image.webp({ lossless: true }) : image.png();
  return encoded.toFile(target);
}

await mkdir(outDir, { recursive: true });
await Promise.all(LOGOS.map(render));
console.log(`logos: ${LOGOS.length} images in public/images`);
