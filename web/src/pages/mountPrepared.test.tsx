import { act } from '@testing-library/react';
import { useEffect } from 'react';
import { describe, expect, it } from 'vitest';
import { internals } from '../lib/internals';
import { mountPreparedPage } from './mount';

// A file of its own: the page's bridge, and whether its window was shown, last as long as the page.
describe('a prepared page built ahead of its use', () => {
  it('is rendered hidden at once and revealed at the show with what it reads then', async () => {
    window.__OVRA_BOOT__ = { invokeKey: 'key', label: 'input-textarea', spare: true };
    document.body.innerHTML = '<div id="input-root"></div>';
    const started: string[] = [];
    let stored = 'read before the show';
    function Card({ start }: { start: string }) {
      useEffect(() => {
        started.push(start);
      }, [start]);
      return <p>{start}</p>;
    }
    await act(async () => {
      mountPreparedPage('input-root', () => stored, 'ahead', (start) => <Card start={start} />);
    });
    const card = document.querySelector('p');
    expect(card?.textContent).toBe('ahead');
    expect(card?.style.display).toBe('none');
    expect(started).toEqual([]);

    stored = 'read at the show';
    await act(async () => {
      internals().shown();
    });
    expect(document.querySelector('p')).toBe(card);
    expect(card?.textContent).toBe('read at the show');
    expect(card?.style.display).toBe('');
    // Development's strict mode runs each effect twice.
    expect(new Set(started)).toEqual(new Set(['read at the show']));
  });

  it('reads and renders at once in a window not built ahead', async () => {
    window.__OVRA_BOOT__ = { invokeKey: 'key', label: 'input-textarea' };
    document.body.innerHTML = '<div id="input-root"></div>';
    await act(async () => {
      mountPreparedPage('input-root', () => 'read now', 'ahead', (start) => <p>{start}</p>);
    });
    expect(document.getElementById('input-root')!.textContent).toBe('read now');
  });
});
