import { act, fireEvent, screen } from '@testing-library/react';
import { useEffect, useState } from 'react';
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

  it('kept for a later show, is hidden again as a new tree from what it had ahead', async () => {
    document.body.innerHTML = '<div id="input-root"></div>';
    let stored = 'first open';
    function Typed({ start }: { start: string }) {
      const [typed, setTyped] = useState('');
      return (
        <input aria-label={start} value={typed} onChange={(event) => setTyped(event.target.value)} />
      );
    }
    await act(async () => {
      mountPreparedPage('input-root', () => stored, 'ahead', (start) => <Typed start={start} />);
      internals().shown();
    });
    const typed = screen.getByLabelText('first open');
    fireEvent.change(typed, { target: { value: 'a private question' } });
    expect((typed as HTMLInputElement).value).toBe('a private question');

    await act(async () => {
      internals().startOver();
    });
    const hidden = document.querySelector('input')!;
    expect(hidden.getAttribute('aria-label')).toBe('ahead');
    expect(hidden.value).toBe('');
    expect(hidden.style.display).toBe('none');

    stored = 'second open';
    await act(async () => {
      internals().shown();
    });
    const again = screen.getByLabelText('second open') as HTMLInputElement;
    expect(again.value).toBe('');
    expect(again.style.display).toBe('');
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
