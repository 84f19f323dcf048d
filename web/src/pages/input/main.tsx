import '../../styles/app.css';
import { InputApp, readInputStart, type InputStart } from '../../overlay/InputApp';
import { mountPreparedPage } from '../mount';

const ahead: InputStart = { theme: 'dark', replyingTo: null, surfaceError: null };

mountPreparedPage('input-root', readInputStart, ahead, (start) => <InputApp start={start} />);
