// Parses each .ps1 named on the command line with tree-sitter's PowerShell grammar and fails on
// any ERROR or missing node, printing where it is.
import { Parser, Language } from 'web-tree-sitter';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
await Parser.init();
const grammar = require.resolve('tree-sitter-powershell/tree-sitter-powershell.wasm');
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
