import '../../styles/app.css';
import { mountPage } from '../mount';

function InputPage() {
  return <div data-page="input" />;
}

mountPage('input-root', <InputPage />);
