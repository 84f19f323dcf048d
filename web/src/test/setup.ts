import '@testing-library/jest-dom/vitest';
// happy-dom lacks URLPattern, which the pages' web engine provides.
import 'urlpattern-polyfill';
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';

afterEach(cleanup);
