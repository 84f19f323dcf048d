// The page-global API script, installed by the host into every page before its own scripts.
import { defineConfig } from "vite";

export default defineConfig({
  publicDir: false,
  build: {
    outDir: "dist-page-api",
    emptyOutDir: true,
    minify: true,
    lib: {
      entry: "src/page-api/index.ts",
      formats: ["iife"],
      name: "__ovraPageApi",
      fileName: () => "page-api.js",
    },
  },
});
