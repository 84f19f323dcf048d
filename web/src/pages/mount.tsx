import { StrictMode, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';

/** Renders a page's root component into the shell's root element. */
export function mountPage(rootId: string, page: ReactNode): Root {
  const element = document.getElementById(rootId);
  if (!element) throw new Error(`Page root #${rootId} not found`);
  const root = createRoot(element);
  root.render(<StrictMode>{page}</StrictMode>);
  return root;
}
