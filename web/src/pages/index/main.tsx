import '../../styles/app.css';
import { AppRoot } from '../../app/AppRoot';
import { mountPage } from '../mount';

mountPage('root', <AppRoot />);
