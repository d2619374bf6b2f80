// Parses each .ps1 named on the command line with tree-sitter's PowerShell grammar and fails on
// any ERROR or missing node, printing where it is. Parser and grammar come from vendor/.
import { Parser, Language } from './vendor/web-tree-sitter/web-tree-sitter.js';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

await Parser.init();
const grammar = fileURLToPath(
  new URL('./vendor/tree-sitter-powershell/tree-sitter-powershell.wasm', import.meta.url));
const parser = new Parser();
parser.setLanguage(await Language.load(grammar));

let failures = 0;
for (const file of process.argv.slice(2)) {
  const tree = parser.parse(readFileSync(file, 'utf8'));
  const faults = [];
  const walk = (node) => {
    if (node.type === 'ERROR' || node.isMissing)
      faults.push(`${file}:${node.startPosition.row + 1}:${node.startPosition.column + 1}: ` +
                  `${node.isMissing ? 'missing ' + node.type : 'cannot parse'}: ` +
                  JSON.stringify(node.text.slice(0, 60)));
    for (const child of node.children) walk(child);
  };
  walk(tree.rootNode);
  if (faults.length === 0 && tree.rootNode.hasError)
    faults.push(`${file}: parse error`);
  faults.forEach((fault) => console.error(fault));
  console.log(`${file}: ${faults.length === 0 ? 'parses' : faults.length + ' fault(s)'}`);
  failures += faults.length;
}
process.exit(failures === 0 ? 0 : 1);
