import { act } from '@testing-library/react';
import { useEffect } from 'react';
import { describe, expect, it } from 'vitest';
import { internals } from '../lib/internals';
import { mountPage } from './mount';

describe('a page built ahead of its use', () => {
  it('renders nothing until the host says its window is shown', async () => {
    window.__OVRA_BOOT__ = { invokeKey: 'key', label: 'input-textarea', spare: true };
    document.body.innerHTML = '<div id="input-root"></div>';
    let renders = 0;
    function Card() {
      renders += 1;
      return <p>card</p>;
    }
    await act(async () => {
      mountPage('input-root', <Card />);
    });
    expect(renders).toBe(0);
    expect(document.getElementById('input-root')!.textContent).toBe('');

    await act(async () => {
      internals().shown();
    });
    expect(document.getElementById('input-root')!.textContent).toBe('card');
    // A second notice changes nothing.
    const before = renders;
    await act(async () => {
      internals().shown();
    });
    expect(renders).toBe(before);
  });

  it('kept for a later show, drops its tree and mounts a fresh one only at the next show', async () => {
    const mounts: string[] = [];
    function Counter() {
      useEffect(() => {
        mounts.push('mounted');
        return () => void mounts.push('unmounted');
      }, []);
      return <p>fresh</p>;
    }
    // The earlier case's page stays mounted, in a root of its own.
    document.body.innerHTML = '<div id="kept-root"></div>';
    const root = document.getElementById('kept-root')!;
    await act(async () => {
      mountPage('kept-root', <Counter />);
      internals().shown();
    });
    expect(root.textContent).toBe('fresh');
    mounts.length = 0;

    await act(async () => {
      internals().startOver();
    });
    expect(root.textContent).toBe('');
    expect(mounts.at(-1)).toBe('unmounted');

    mounts.length = 0;
    await act(async () => {
      internals().shown();
    });
    expect(root.textContent).toBe('fresh');
    expect(mounts.at(-1)).toBe('mounted');
  });
});
