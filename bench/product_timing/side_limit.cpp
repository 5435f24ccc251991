// The limit: plain hand-written SSE2 products with the same pairing as ours, on a matrix
// of four vector registers, row after row. Two of them, because which broadcast is faster
// depends on the build: pshufd needs no copy of the row, shufps needs one but leaves GCC
// less room to spill on i686. The limit of a run is the faster one. Their results are
// ours bit for bit; the main checks that.
#include <emmintrin.h>

#include "bench/product_timing/regimes.h"

namespace {

struct alignas(16) LimitMatrix {
    __m128 Row[4];
};

// Lane i of row in all four lanes, with shufps or with pshufd.
template <int Lane>
struct WithShufps {
    static __m128 Of(__m128 row) { return _mm_shuffle_ps(row, row, _MM_SHUFFLE(Lane, Lane, Lane, Lane)); }
};
template <int Lane>
struct WithPshufd {
    static __m128 Of(__m128 row)
    {
        return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(row), _MM_SHUFFLE(Lane, Lane, Lane, Lane)));
    }
};

template <template <int> class Broadcast>
struct LimitOps {
    using Matrix = LimitMatrix;

    static Matrix Multiply(const Matrix& a, const Matrix& b)
    {
        Matrix p;
        for (int r = 0; r < 4; ++r) {
            __m128 row = a.Row[r];
            __m128 even = _mm_add_ps(_mm_mul_ps(Broadcast<0>::Of(row), b.Row[0]),
                                     _mm_mul_ps(Broadcast<2>::Of(row), b.Row[2]));
            __m128 odd = _mm_add_ps(_mm_mul_ps(Broadcast<1>::Of(row), b.Row[1]),
                                    _mm_mul_ps(Broadcast<3>::Of(row), b.Row[3]));
            p.Row[r] = _mm_add_ps(even, odd);
        }
        return p;
    }

    static Matrix Transpose(const Matrix& m)
    {
        __m128 low01 = _mm_unpacklo_ps(m.Row[0], m.Row[1]);   // m00 m10 m01 m11
        __m128 low23 = _mm_unpacklo_ps(m.Row[2], m.Row[3]);   // m20 m30 m21 m31
        __m128 high01 = _mm_unpackhi_ps(m.Row[0], m.Row[1]);  // m02 m12 m03 m13
        __m128 high23 = _mm_unpackhi_ps(m.Row[2], m.Row[3]);  // m22 m32 m23 m33
        Matrix t;
        t.Row[0] = _mm_movelh_ps(low01, low23);
        t.Row[1] = _mm_movehl_ps(low23, low01);
        t.Row[2] = _mm_movelh_ps(high01, high23);
        t.Row[3] = _mm_movehl_ps(high23, high01);
        return t;
    }

    static Matrix From(const Matrix4x4& m) { return SameBytes<Matrix>(m); }
    static Matrix4x4 To(const Matrix& m) { return SameBytes<Matrix4x4>(m); }
};

}  // namespace

TimedSide LimitShufpsSide()
{
    return Regimes<LimitOps<WithShufps>>::Side("limit shufps");
}
TimedSide LimitPshufdSide()
{
    return Regimes<LimitOps<WithPshufd>>::Side("limit pshufd");
}
