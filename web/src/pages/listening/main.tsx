import '../../styles/app.css';
import { mountPage } from '../mount';

function ListeningPage() {
  return <div data-page="listening" />;
}

mountPage('listening-root', <ListeningPage />);
