/*
 * Lowers the rank of GStreamer device providers whose class mentions audio, once per process and
 * only when built against a Qt older than 6.5.
 */
#include "platform/MediaDeviceGuard.h"

#include <QDebug>
#include <QtGlobal>
#include <cstring>
#include <gst/gst.h>
#include <mutex>

namespace {

constexpr bool kQtReleasesTooOften = QT_VERSION < QT_VERSION_CHECK(6, 5, 0);

void keepSoundProvidersOut() {
    if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, nullptr)) {
        return;
    }
    // GST_RANK_NONE as the minimum rank lists every registered provider.
    GList* factories = gst_device_provider_factory_list_get_device_providers(GST_RANK_NONE);
    for (GList* item = factories; item; item = item->next) {
        auto* factory = GST_DEVICE_PROVIDER_FACTORY(item->data);
        const gchar* kinds = gst_device_provider_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
        auto* feature = GST_PLUGIN_FEATURE(factory);
        // A substring test, so a class such as "Audio/Video/Source" matches too and a provider of
        // both kinds is lowered.
        if (kinds && std::strstr(kinds, "Audio") && gst_plugin_feature_get_rank(feature) != GST_RANK_NONE) {
            gst_plugin_feature_set_rank(feature, GST_RANK_NONE);
            qInfo("devices: %s kept out of the camera list", gst_plugin_feature_get_name(feature));
        }
    }
    // The list holds a reference to each factory; this releases them along with the list.
    gst_plugin_feature_list_free(factories);
}

} // namespace

void MediaDeviceGuard::install() {
    if constexpr (kQtReleasesTooOften) {
        static std::once_flag once;
        std::call_once(once, keepSoundProvidersOut);
    }
}
