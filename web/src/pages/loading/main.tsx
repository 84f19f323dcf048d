import '../../styles/app.css';
import { mountPage } from '../mount';

function LoadingPage() {
  return <div data-page="loading" />;
}

mountPage('loading-root', <LoadingPage />);
