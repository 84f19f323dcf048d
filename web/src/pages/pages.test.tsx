import { act, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { skipMotion } from '../lib/testing/fakeBridge';
import { mountPage } from './mount';

const pages = [
  { page: 'index', load: () => import('./index/main'), rootId: 'root', content: () => screen.getByRole('heading', { name: 'Ovra' }) },
  { page: 'input', load: () => import('./input/main'), rootId: 'input-root', content: () => pageMarker('input') },
  { page: 'listening', load: () => import('./listening/main'), rootId: 'listening-root', content: () => pageMarker('listening') },
  { page: 'loading', load: () => import('./loading/main'), rootId: 'loading-root', content: () => pageMarker('loading') },
  { page: 'popup', load: () => import('./popup/main'), rootId: 'popup-root', content: () => pageMarker('popup') },
];

function pageMarker(name: string): Element {
  const marker = document.querySelector(`[data-page="${name}"]`);
  if (!marker) throw new Error(`page "${name}" not rendered`);
  return marker;
}

describe('page scripts', () => {
  beforeEach(() => {
    // Cancelled animations would surface as unhandled rejections under happy-dom.
    skipMotion();
    vi.resetModules();
    document.body.innerHTML = '';
  });

  it.each(pages)('$page renders into #$rootId', async ({ load, rootId, content }) => {
    document.body.innerHTML = `<div id="${rootId}"></div>`;
    await act(async () => {
      await load();
    });
    const root = document.getElementById(rootId)!;
    expect(root).toContainElement(content() as HTMLElement);
    // A page's first import transforms its whole module graph (the main page's is the largest).
  }, 30_000);

  it('refuses a shell without the root element', () => {
    document.body.innerHTML = '<div id="other"></div>';
    expect(() => mountPage('popup-root', null)).toThrow('Page root #popup-root not found');
  });
});
