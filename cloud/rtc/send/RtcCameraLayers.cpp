#include "cloud/rtc/send/RtcCameraLayers.h"

#include <QStringList>
#include <gst/gst.h>

namespace {

constexpr int kPeriod = 4;
constexpr int kLayerOf[kPeriod] = {0, 2, 1, 2};
// Which references each picture of the period may use and update: the base refers to and updates
// the last picture (which only the base and key frames update); the middle refers to it and
// updates the golden picture; the top refers to both and updates nothing. Only the base updates
// the probability tables, so a dropped picture leaves nothing behind.
const char* const kFlagsOf[kPeriod] = {
    "no-ref-golden+no-ref-alt+no-upd-golden+no-upd-alt",
    "no-ref-golden+no-ref-alt+no-upd-last+no-upd-golden+no-upd-alt+no-upd-entropy",
    "no-ref-golden+no-ref-alt+no-upd-last+no-upd-alt+no-upd-entropy",
    "no-ref-alt+no-upd-last+no-upd-golden+no-upd-alt+no-upd-entropy",
};
// A picture that refers only to the base layer: a receiver can switch to its layer there.
constexpr bool kSyncOf[kPeriod] = {false, true, true, false};

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void setIntArray(GstElement* element, const char* property, const int* values, int count) {
    GValueArray* array = g_value_array_new(guint(count));
    for (int i = 0; i < count; ++i) {
        GValue v = G_VALUE_INIT;
        g_value_init(&v, G_TYPE_INT);
        g_value_set_int(&v, values[i]);
        g_value_array_append(array, &v);
        g_value_unset(&v);
    }
    g_object_set(element, property, array, nullptr);
    g_value_array_free(array);
}
G_GNUC_END_IGNORE_DEPRECATIONS

void setFlagArrays(GstElement* element) {
    GParamSpec* spec =
        g_object_class_find_property(G_OBJECT_GET_CLASS(element), "temporal-scalability-layer-flags");
    GstParamSpecArray* arraySpec = spec ? GST_PARAM_SPEC_ARRAY_LIST(spec) : nullptr;
    if (!arraySpec || !arraySpec->element_spec) {
        return;
    }
    const GType flagsType = G_PARAM_SPEC_VALUE_TYPE(arraySpec->element_spec);
    GValue flags = G_VALUE_INIT;
    GValue sync = G_VALUE_INIT;
    g_value_init(&flags, GST_TYPE_ARRAY);
    g_value_init(&sync, GST_TYPE_ARRAY);
    for (int i = 0; i < kPeriod; ++i) {
        GValue f = G_VALUE_INIT;
        g_value_init(&f, flagsType);
        if (gst_value_deserialize(&f, kFlagsOf[i])) {
            gst_value_array_append_value(&flags, &f);
        }
        g_value_unset(&f);
        GValue s = G_VALUE_INIT;
        g_value_init(&s, G_TYPE_BOOLEAN);
        g_value_set_boolean(&s, kSyncOf[i]);
        gst_value_array_append_value(&sync, &s);
        g_value_unset(&s);
    }
    if (gst_value_array_get_size(&flags) == guint(kPeriod)) {
        g_object_set_property(G_OBJECT(element), "temporal-scalability-layer-flags", &flags);
        g_object_set_property(G_OBJECT(element), "temporal-scalability-layer-sync-flags", &sync);
    }
    g_value_unset(&flags);
    g_value_unset(&sync);
}

} // namespace

void RtcCameraLayers::configure(GstElement* vp8enc, int kbps) {
    const int decimators[kLayers] = {4, 2, 1};
    g_object_set(vp8enc, "temporal-scalability-number-layers", kLayers, "temporal-scalability-periodicity",
                 kPeriod, nullptr);
    setIntArray(vp8enc, "temporal-scalability-rate-decimator", decimators, kLayers);
    setIntArray(vp8enc, "temporal-scalability-layer-id", kLayerOf, kPeriod);
    setFlagArrays(vp8enc);
    setBitrate(vp8enc, kbps);
}

void RtcCameraLayers::setBitrate(GstElement* vp8enc, int kbps) {
    int layers[kLayers];
    for (int i = 0; i < kLayers; ++i) {
        layers[i] = kbps * 10 * kCumulativeSharePercent[i];
    }
    g_object_set(vp8enc, "target-bitrate", kbps * 1000, nullptr);
    setIntArray(vp8enc, "temporal-scalability-target-bitrate", layers, kLayers);
}

QString RtcCameraLayers::announce(const QString& sdp, int mline, quint32 ssrc, quint32 placeholder) {
    QStringList lines = sdp.split(QStringLiteral("\r\n"));
    const QString own = QStringLiteral("a=ssrc:%1 ").arg(ssrc);
    int index = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(QLatin1String("m="))) {
            ++index;
        } else if (index == mline && lines.at(i).startsWith(own) &&
                   lines.at(i).contains(QLatin1String(" cname:"))) {
            const QString cname = lines.at(i).mid(lines.at(i).indexOf(QLatin1String(" cname:")) + 1);
            lines.insert(i + 1, QStringLiteral("a=ssrc:%1 %2").arg(placeholder).arg(cname));
            lines.insert(i, QStringLiteral("a=ssrc-group:SIM %1 %2").arg(ssrc).arg(placeholder));
            return lines.join(QStringLiteral("\r\n"));
        }
    }
    return sdp;
}
