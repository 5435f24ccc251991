// Our MatrixMultiply and MatrixTranspose, inlined from skeleton/matrix.h as a paint has them.
#include "bench/product_timing/regimes.h"

namespace {

struct OurOps {
    using Matrix = Matrix4x4;
    static Matrix Multiply(const Matrix& a, const Matrix& b) { return MatrixMultiply(a, b); }
    static Matrix Transpose(const Matrix& m) { return MatrixTranspose(m); }
    static Matrix From(const Matrix4x4& m) { return m; }
    static Matrix4x4 To(const Matrix& m) { return m; }
};

}  // namespace

TimedSide OurSide()
{
    return Regimes<OurOps>::Side("ours");
}
