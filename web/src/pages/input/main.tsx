import '../../styles/app.css';
import { readStoredTheme } from '../../components/theme';
import { InputApp, readInputStart, type InputStart } from '../../overlay/InputApp';
import { mountPreparedPage } from '../mount';

// The stored theme is read again at the show; read ahead too, the reveal rarely has to restyle.
const ahead: InputStart = { theme: readStoredTheme(), replyingTo: null, surfaceError: null, shownAt: null };

mountPreparedPage('input-root', readInputStart, ahead, (start) => <InputApp start={start} />);
