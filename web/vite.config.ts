import { resolve } from 'node:path';
import tailwindcss from '@tailwindcss/vite';
import { defineConfig } from 'vitest/config';
import { originsByKey, readHosts } from '../scripts/hosts.mjs';

const root = import.meta.dirname;

// The outside hosts are shared with the host build and checked alike; a test build points both at
// its fakes. Pages read each host's origin by its key.
const hostsFile = process.env.OVRA_HOSTS_FILE ?? resolve(root, '../config/hosts.json');
const hosts = originsByKey(readHosts(hostsFile));

const pages = {
  main: 'index.html',
  input: 'input.html',
  listening: 'listening.html',
  loading: 'loading.html',
  popup: 'popup.html',
};

export default defineConfig({
  plugins: [tailwindcss()],
  logLevel: process.env.OVRA_WEB_OUT_DIR ? 'warn' : 'info',
  esbuild: { jsx: 'automatic' },
  define: { __OVRA_HOSTS__: JSON.stringify(hosts) },
  build: {
    // Each host build keeps its own page build: builds with other hosts must not share one.
    outDir: process.env.OVRA_WEB_OUT_DIR ?? 'dist',
    emptyOutDir: true,
    // Pages come from the app's own scheme, whose answers the web engine does not cache: a preload
    // link would have every module fetched and decompressed twice. Imports are found in one step.
    modulePreload: false,
    rollupOptions: {
      onwarn(warning, warn) {
        // Client-component markers of React libraries mean nothing to a plain page build.
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
      input: Object.fromEntries(Object.entries(pages).map(([name, file]) => [name, resolve(root, file)])),
    },
  },
  test: {
    environment: 'happy-dom',
    // A followed link or an opened window would fetch its address from the network; tests stay
    // on the machine.
    environmentOptions: {
      happyDOM: {
        settings: { navigation: { disableMainFrameNavigation: true, disableChildPageNavigation: true } },
      },
    },
    setupFiles: ['./src/test/setup.ts'],
    include: ['src/**/*.test.{ts,tsx}', 'tests/**/*.test.ts'],
    // A timeout catches a hang, not slowness: on a loaded machine the heavy cases take several
    // times their usual seconds, past the default of five.
    testTimeout: 60_000,
  },
});
