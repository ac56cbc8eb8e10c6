#include "platform/PlaybackRedirectGuard.h"

#include <QDebug>
#include <gst/gst.h>
#include <mutex>

namespace {

void followNoRedirect(GObject* source) {
    GObjectClass* kind = G_OBJECT_GET_CLASS(source);
    if (g_object_class_find_property(kind, "automatic-redirect")) { // souphttpsrc, neonhttpsrc
        g_object_set(source, "automatic-redirect", FALSE, nullptr);
    } else if (GParamSpec* most = g_object_class_find_property(kind, "max-redirect");
               most && G_PARAM_SPEC_VALUE_TYPE(most) == G_TYPE_INT) { // curlhttpsrc
        g_object_set(source, "max-redirect", 0, nullptr);
    }
}

// Runs on the thread that sets the player's source up, for every source of every decoding bin.
gboolean onSourceSetup(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count >= 2 && G_VALUE_HOLDS_OBJECT(&values[1])) {
        if (auto* source = static_cast<GObject*>(g_value_get_object(&values[1]))) {
            followNoRedirect(source);
        }
    }
    return TRUE; // stays for the next source
}

void hookSourceSetup() {
    if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, nullptr)) {
        return;
    }
    // Qt's player opens its address with a uridecodebin (the bins of playbin have the same signal).
    for (const char* name : {"uridecodebin", "uridecodebin3"}) {
        GstElementFactory* factory = gst_element_factory_find(name);
        if (!factory) {
            continue;
        }
        GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory));
        gst_object_unref(factory);
        if (!loaded) {
            continue;
        }
        const GType type = gst_element_factory_get_element_type(GST_ELEMENT_FACTORY(loaded));
        gst_object_unref(loaded);
        // The signals are made with the class: it is made now and kept for the process.
        const guint signal = type && g_type_class_ref(type) ? g_signal_lookup("source-setup", type) : 0;
        if (signal) {
            g_signal_add_emission_hook(signal, 0, onSourceSetup, nullptr, nullptr);
        } else {
            qWarning("playback: %s has no source set-up: its sources follow redirects", name);
        }
    }
}

} // namespace

void PlaybackRedirectGuard::install() {
    static std::once_flag once;
    std::call_once(once, hookSourceSetup);
}
