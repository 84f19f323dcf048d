import '../../styles/app.css';
import { mountPage } from '../mount';

function MainPage() {
  return <h1 className="sr-only">Ovra</h1>;
}

mountPage('root', <MainPage />);
