/*
 * Computes the tiles' rectangles from the stage's size and the room's state, without touching a
 * widget. frames picks one helper by layout type; the helper fills the entries of the seats it
 * shows and leaves the others empty. Outside the two-tile variants, layouts 1 to 4 take the number
 * of seats from seatsInUse, while layout 5 fills all seven whatever the members are.
 */
#include "stage/JK_StageLayout.h"

#include <QtGlobal>

int JK_StageLayout::seatsInUse(const Input& in) {
    // With 3 members and the main speaker away this is 1 + 3 + 1 = 5; 9 members would give 10 and
    // are cut to 7, which keeps the index inside Frames. A negative member count is taken as zero.
    const int seats = 1 + qMax(0, in.members) + (in.mainSpeakerStudentLeave ? 1 : 0);
    return qMin(seats, kTiles);
}

JK_StageLayout::Frames JK_StageLayout::frames(const Input& in) {
    Frames f;
    switch (in.type) {
    case 1:
        layout1(in, f);
        break;
    case 2:
        layout2(in, f);
        break;
    case 3:
        layout3(in, f);
        break;
    case 4:
        layout4(in, f);
        break;
    case 5:
        layout5(in, f);
        break;
    default:
        break; // an unknown type shows nothing
    }
    return f;
}

void JK_StageLayout::layout1(const Input& in, Frames& f) {
    const double W = in.size.width();
    const double H = in.size.height();
    if (in.pricePlanType == 1) {
        const double w0 = 0.7031 * W;
        const double h0 = 0.6 * w0;
        f[0] = QRectF(0.0156 * W, (H - h0) / 2, w0, h0);
        if (!(in.mainSpeakerIsStudent && !in.teacherInRoom)) {
            const double w1 = 0.25 * W;
            const double h1 = 0.7813 * w1;
            f[1] = QRectF(W - 0.0156 * W - w1, (H - h1) / 2, w1, h1);
        }
        return;
    }
    const double w0 = 0.8047 * W;
    const double h0 = 0.6214 * w0;
    f[0] = QRectF(0.0156 * W, H - 0.0219 * W - h0, w0, h0);
    const double B = 0.1484 * W;
    const double B2 = 0.5842 * B;
    const double E = 0.00694 * H;
    const double C = 0.0156 * W;
    const int n = seatsInUse(in);
    // Without the teacher's seat the column starts at tile 2.
    const int first = !in.mainSpeakerIsTeacher && !in.teacherInRoom ? 2 : 1;
    // Can be -1, when tile 0 is the only seat and the column starts at 2; the loop then places
    // nothing.
    const int k = n - first;
    for (int i = first; i < n; ++i) {
        // For a stage of 1280 x 720 with three small tiles, B2 is about 111 and E about 5, so the
        // first y is about 186 and each next one is 116 further down.
        const double y = (H - k * B2 - k * E) / 2 + (B2 + E) * (i - first);
        f[i] = QRectF(W - C - B, y, B, B2);
    }
}

void JK_StageLayout::layout2(const Input& in, Frames& f) {
    const double W = in.size.width();
    const double H = in.size.height();
    if (in.pricePlanType == 1) {
        const double A = 17 * (W - 20) / 25;
        for (int i = 0; i < 2; ++i) {
            f[i] = QRectF(0, (H - 2 * A - 20) / 2 + (A + 20) * i, W - 20, A);
        }
        return;
    }
    const double O = (W - 10) / 2;
    const double P = 0.7059 * O;
    const double S = 0.5797 * (W - 5);
    const int n = seatsInUse(in);
    f[0] = QRectF(0, 10, W - 5, S);
    for (int i = 1; i < n; ++i) {
        const int row = (i - 1) / 2;
        const int column = (i - 1) % 2;
        // Tile 3 gives row 1, column 0: the seats fill the grid row by row, left to right.
        f[i] = QRectF((O + 5) * column, S + 20 + row * (10 + P), O, P);
    }
}

void JK_StageLayout::layout3(const Input& in, Frames& f) {
    const double W = in.size.width();
    const double w = (W - 22) / 7;
    const double h = 0.667 * w;
    const int n = seatsInUse(in);
    const int first = in.teacherInRoom ? 0 : 1;
    const int shown = n - first;
    for (int i = first; i < n; ++i) {
        f[i] = QRectF((W - shown * w) / 2 + (i - first) * w, 0, w, h);
    }
}

void JK_StageLayout::layout4(const Input& in, Frames& f) {
    const double W = in.size.width();
    const double H = in.size.height();
    const double w0 = 0.25 * W;
    f[0] = QRectF(0.75 * W, 0, w0, w0 / 1.63);
    const double band = W - 1.633 * H;
    const double w4 = band / 6;
    const int n = seatsInUse(in);
    const int students = n - 1;
    for (int i = 1; i < n; ++i) {
        f[i] = QRectF((band - students * w4) / 2 + (i - 1) * w4, 0, w4, 0.755 * w4);
    }
}

void JK_StageLayout::layout5(const Input& in, Frames& f) {
    const double ww = in.size.width();
    const double H = in.size.height();
    const double h = H / 3;
    f[0] = QRectF(0.043 * ww, 0, 0.6641 * ww, 2 * h);
    for (int i = 1; i <= 2; ++i) {
        f[i] = QRectF(ww - ww / 4, h * (i - 1), ww / 4, h);
    }
    for (int i = 3; i <= 6; ++i) {
        // Tile 3 stands at the right edge and tile 6 at the left: for a width of 1200 their x are
        // 900 and 0.
        const double right = ww - (ww / 4) * (i - 3);
        f[i] = QRectF(right - ww / 4, H - h, ww / 4, h);
    }
}

QPointF JK_StageLayout::cupEndOffset(qint64 type, qint64 pricePlanType, bool isWidthMax) {
    const double k = isWidthMax ? 40 : 20;
    switch (type) {
    case 1:
    case 5:
        return pricePlanType == 1 ? QPointF(-70 + (isWidthMax ? 50 : 30), 35) : QPointF(-48 + k, 35);
    case 2:
        return pricePlanType == 1 ? QPointF(-48 - 40, 35) : QPointF(-48 + k, 35);
    case 4:
        return QPointF(-48 + k, 35 + 30);
    default:
        return QPointF(-48 + k, 35);
    }
}
