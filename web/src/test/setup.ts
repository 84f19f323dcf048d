import '@testing-library/jest-dom/vitest';
// happy-dom lacks URLPattern, which the pages' web engine provides.
import 'urlpattern-polyfill';
import { setTimeout as pause } from 'node:timers/promises';
import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';

// waitFor and findBy wait for an event; their limit only ends a hang, so it is no second's window
// that a loaded machine could miss.
configure({ asyncUtilTimeout: 30_000 });

// happy-dom calls an animation's onfinish without the animation as `this`, as browsers pass it and
// motion's finish handler reads it; bound here, the handler runs as it does in the web view.
if (typeof Animation !== 'undefined') {
  let owner = Animation.prototype;
  while (!Object.hasOwn(owner, 'onfinish')) owner = Object.getPrototypeOf(owner);
  const onfinish = Object.getOwnPropertyDescriptor(owner, 'onfinish')!;
  Object.defineProperty(Animation.prototype, 'onfinish', {
    ...onfinish,
    set(this: Animation, handler: unknown) {
      onfinish.set!.call(this, typeof handler === 'function' ? handler.bind(this) : handler);
    },
  });
}

afterEach(cleanup);
// The runner moves from test to test in microtasks, so a file of synchronous tests would keep the
// worker from its runner's replies until their calls time out. A turn of the event loop after each
// test lets them in (Node's own timer, which fake timers leave alone).
afterEach(() => pause(0));
