import { StrictMode, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { internals } from '../lib/internals';

/**
 * Renders a page's root component into the shell's root element. A page built ahead of its use
 * renders once its window is shown, so every open starts from a fresh state: what it reads at
 * start (theme, reply context, pending error) is read then, and its timers and focus start then.
 */
export function mountPage(rootId: string, page: ReactNode): Root {
  const element = document.getElementById(rootId);
  if (!element) throw new Error(`Page root #${rootId} not found`);
  const root = createRoot(element);
  const render = () => root.render(<StrictMode>{page}</StrictMode>);
  if (window.__OVRA_BOOT__?.spare) void internals().whenShown().then(render);
  else render();
  return root;
}
