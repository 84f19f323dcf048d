import { Activity, StrictMode, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import { internals } from '../lib/internals';

function rootElement(rootId: string): HTMLElement {
  const element = document.getElementById(rootId);
  if (!element) throw new Error(`Page root #${rootId} not found`);
  return element;
}

function builtAhead(): boolean {
  return window.__OVRA_BOOT__?.spare === true;
}

/**
 * Renders a page's root component into the shell's root element. A page built ahead of its use
 * renders once its window is shown, so every open starts from a fresh state: what it reads at
 * start (theme, reply context, pending error) is read then, and its timers and focus start then.
 */
export function mountPage(rootId: string, page: ReactNode): Root {
  const root = createRoot(rootElement(rootId));
  const render = () => root.render(<StrictMode>{page}</StrictMode>);
  if (builtAhead()) void internals().whenShown().then(render);
  else render();
  return root;
}

/**
 * Like `mountPage`, for a page that takes what it reads at start as `start`: built ahead, it is
 * rendered hidden at once from `ahead`, so the show only hands it the fresh reads and reveals it.
 * Hidden, it runs no effect: its listeners, calls, timers and focus start when it is revealed.
 * The reveal is committed at once: a scheduled one would wait behind the work the web process
 * does for the window just mapped, and miss its first frames.
 */
export function mountPreparedPage<Start>(
  rootId: string,
  readStart: () => Start,
  ahead: Start,
  page: (start: Start) => ReactNode,
): Root {
  const root = createRoot(rootElement(rootId));
  const render = (mode: 'hidden' | 'visible', start: Start) =>
    root.render(
      <StrictMode>
        <Activity mode={mode}>{page(start)}</Activity>
      </StrictMode>,
    );
  if (!builtAhead()) {
    render('visible', readStart());
    return root;
  }
  render('hidden', ahead);
  void internals().whenShown().then(() => flushSync(() => render('visible', readStart())));
  return root;
}
