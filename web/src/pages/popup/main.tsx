import '../../styles/app.css';
import { mountPage } from '../mount';

function PopupPage() {
  return <div data-page="popup" />;
}

mountPage('popup-root', <PopupPage />);
