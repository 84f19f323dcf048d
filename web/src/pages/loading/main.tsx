import '../../styles/app.css';
import { LoadingApp } from '../../overlay/LoadingApp';
import { mountPage } from '../mount';

mountPage('loading-root', <LoadingApp />);
