import '../../styles/app.css';
import { ListeningApp } from '../../overlay/ListeningApp';
import { mountPage } from '../mount';

mountPage('listening-root', <ListeningApp />);
