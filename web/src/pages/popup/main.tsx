import '../../styles/app.css';
import { PopupApp } from '../../overlay/PopupApp';
import { mountPage } from '../mount';

mountPage('popup-root', <PopupApp />);
