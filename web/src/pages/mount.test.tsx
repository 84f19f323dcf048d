import { act } from '@testing-library/react';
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
});
