import '@testing-library/jest-dom/vitest';
// happy-dom lacks URLPattern, which the pages' web engine provides.
import 'urlpattern-polyfill';
import { setTimeout as pause } from 'node:timers/promises';
import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';

// waitFor and findBy wait for an event; their limit only ends a hang, so it is no second's window
// that a loaded machine could miss.
configure({ asyncUtilTimeout: 30_000 });

afterEach(cleanup);
// The runner moves from test to test in microtasks, so a file of synchronous tests would keep the
// worker from its runner's replies until their calls time out. A turn of the event loop after each
// test lets them in (Node's own timer, which fake timers leave alone).
afterEach(() => pause(0));
