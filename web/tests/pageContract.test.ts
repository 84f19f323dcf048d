// @vitest-environment node
// The page contract in lib/ against what it stands for: the folders keep to their layers, events go
// out only through the typed catalogue, and the command map names exactly the commands the host
// registers and only service commands the permission manifests grant.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { HOST_COMMAND_NAMES, SERVICE_COMMAND_NAMES } from '../src/lib/hostCommands';

const repo = resolve(import.meta.dirname, '../..');
const src = join(repo, 'web/src');

// Static, type-only and dynamic imports, re-exports and mocked modules alike.
const IMPORT = /(?:\bfrom\s+|\bimport\s*\(\s*|\bimport\s+|\bvi\.mock\(\s*)['"](\.[^'"]*)['"]/g;

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(name) ? [path] : [];
  });
}

/** Each relative import of the folder's files, as [importing file, imported folder under src/]. */
function importedFolders(folder: string): Array<[string, string]> {
  return sourceFiles(join(src, folder)).flatMap((file) =>
    [...readFileSync(file, 'utf8').matchAll(IMPORT)].map(([, specifier]): [string, string] => [
      relative(src, file),
      relative(src, resolve(dirname(file), specifier!)).split('/')[0]!,
    ]),
  );
}

function crossings(folder: string, allowed: readonly string[]): string[] {
  return importedFolders(folder)
    .filter(([, target]) => target !== folder && !allowed.includes(target))
    .map(([file, target]) => `${file} imports ${target}/`);
}

describe('the folders keep to their layers', () => {
  it.each([
    ['overlay', ['lib', 'components']],
    ['components', ['lib', 'settings']],
    ['lib', ['settings']],
  ] as const)('%s/ imports only %j besides itself', (folder, allowed) => {
    expect(crossings(folder, allowed)).toEqual([]);
  });

  it('pages send and hear events only through the typed catalogue', () => {
    const wireUsers = ['app', 'ask', 'components', 'overlay', 'pages', 'settings', 'lib']
      .flatMap((folder) => sourceFiles(join(src, folder)))
      .filter((file) => !/\.test\.tsx?$|\/testing\//.test(file))
      .filter((file) => /['"][./]*(?:lib\/)?eventWire['"]/.test(readFileSync(file, 'utf8')))
      .map((file) => relative(src, file));
    expect(wireUsers).toEqual(['lib/events.ts']);
  });
});

/** The names `declare_host_commands` registers, each with `.on("name", …)` in its body. */
function registeredHostCommands(): string[] {
  const source = readFileSync(join(repo, 'src/app/host_commands.cpp'), 'utf8');
  const start = source.indexOf('void declare_host_commands(');
  const body = source.slice(start, source.indexOf('\n}\n', start));
  return [...body.matchAll(/\.on\("([^"]+)"/g)].map(([, name]) => name!);
}

/** Every service command a permission manifest lists, as the page calls it. */
function grantableServiceCommands(): Set<string> {
  const folder = join(repo, 'config/permissions');
  const names = readdirSync(folder).flatMap((file) => {
    const manifest = JSON.parse(readFileSync(join(folder, file), 'utf8')) as { key: string; commands: string[] };
    const service = manifest.key.replace(/^core:/, '');
    return manifest.commands.map((command) => `plugin:${service}|${command}`);
  });
  return new Set(names);
}

describe('the command map', () => {
  it('names every command the host registers, and no other', () => {
    const registered = registeredHostCommands();
    expect(registered.length).toBeGreaterThan(20);
    expect([...HOST_COMMAND_NAMES].sort()).toEqual([...registered].sort());
  });

  it('names only service commands a permission manifest lists', () => {
    const grantable = grantableServiceCommands();
    expect(SERVICE_COMMAND_NAMES.filter((name) => !grantable.has(name))).toEqual([]);
  });
});
