import '../../styles/app.css';
import { InputApp } from '../../overlay/InputApp';
import { mountPage } from '../mount';

mountPage('input-root', <InputApp />);
