// The screen scale that workbook files are read and written with: column
// widths and row heights are stored in the file's own units and become
// pixels through the screen's pixels per inch. Reader and writer take the
// same scale, so a size saved and read again on one screen stays the same.
#pragma once

namespace zentavo::finance::xls {

// The screen's pixels per inch, measured once by the caller (the tests give
// 96 and 120); column widths and row heights scale with it.
struct XlsScreenScale {
  double pixelsPerInch = 96;
  double factor() const { return pixelsPerInch / 96.0; }
};

}  // namespace zentavo::finance::xls
