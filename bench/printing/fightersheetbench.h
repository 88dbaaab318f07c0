#pragma once
// The fighter record sheet's part of the printing benchmark: an aerospace
// fighter with every armor circle of its table (418), a full weapon chart,
// 31 structure and 60 heat-sink dots composed into a PDF, and its five
// pictures alone painted on the same writer.
namespace korvath::printing::bench {

void fighterSheetToPdf();
void fighterPicturesToPdf();

} // namespace korvath::printing::bench
