// The bench's reference page for a streamed answer, as one script (built by the bench, not shipped).
import { defineConfig } from "vite";

export default defineConfig({
  publicDir: false,
  esbuild: { jsx: "automatic" },
  define: { "process.env.NODE_ENV": JSON.stringify("production") },
  build: {
    outDir: process.env.OVRA_BENCH_PAGE_DIR ?? "dist-bench",
    emptyOutDir: true,
    minify: true,
    lib: {
      entry: "bench/answerReference.tsx",
      formats: ["iife"],
      name: "__ovraAnswerReference",
      fileName: () => "answer-reference.js",
    },
  },
});
