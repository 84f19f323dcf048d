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

// Each show of a page built ahead: `show` once its window is taken for a show, and `startOver`
// once it is closed and kept for the next one, after which the next show is awaited.
function eachShow(show: () => void, startOver: () => void): void {
  const bridge = internals();
  const awaitShow = () => void bridge.whenShown().then(show);
  bridge.onStartOver(() => {
    startOver();
    awaitShow();
  });
  awaitShow();
}

/**
 * Renders a page's root component into the shell's root element. A page built ahead of its use
 * renders once its window is shown, so every open starts from a fresh state: what it reads at
 * start (theme, reply context, pending error) is read then, and its timers and focus start then.
 * Kept for a later show, it renders nothing until then.
 */
export function mountPage(rootId: string, page: ReactNode): Root {
  const root = createRoot(rootElement(rootId));
  const render = (shown: boolean) => root.render(<StrictMode>{shown ? page : null}</StrictMode>);
  if (!builtAhead()) render(true);
  else eachShow(() => render(true), () => flushSync(() => render(false)));
  return root;
}

/**
 * Like `mountPage`, for a page that takes what it reads at start as `start`: built ahead, it is
 * rendered hidden at once from `ahead`, so the show only hands it the fresh reads and reveals it.
 * Hidden, it runs no effect: its listeners, calls, timers and focus start when it is revealed.
 * The reveal is committed at once: a scheduled one would wait behind the work the web process
 * does for the window just mapped, and miss its first frames. Kept for a later show, it is
 * rendered hidden again as a new tree, from `ahead`.
 */
export function mountPreparedPage<Start>(
  rootId: string,
  readStart: () => Start,
  ahead: Start,
  page: (start: Start) => ReactNode,
): Root {
  const root = createRoot(rootElement(rootId));
  let opening = 0;
  const render = (mode: 'hidden' | 'visible', start: Start) =>
    root.render(
      <StrictMode>
        <Activity key={opening} mode={mode}>
          {page(start)}
        </Activity>
      </StrictMode>,
    );
  if (!builtAhead()) {
    render('visible', readStart());
    return root;
  }
  render('hidden', ahead);
  eachShow(
    () => flushSync(() => render('visible', readStart())),
    () => {
      opening += 1;
      flushSync(() => render('hidden', ahead));
    },
  );
  return root;
}
