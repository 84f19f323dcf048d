import '../../styles/app.css';
import { mountPage } from '../mount';

console.log('[AppRoot] mounted');
function MainPage() {
  return <h1 className="sr-only">Ovra</h1>;
}

mountPage('root', <MainPage />);
