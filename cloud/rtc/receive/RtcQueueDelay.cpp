/*
 * Turns packet arrivals into a queueing delay for each stream and a received rate for the
 * connection. A probe on the sink of each new jitter buffer hands its packets to packet(), which
 * keeps, per SSRC, the delays of the last moments and a ring of bucket minimums as the base.
 * queueMs() compares the two, and receivedKbps() sums one arrival list shared by the streams.
 * Probes and readers meet under m_mutex. Probed packets bring no clock rate, so setClockRates()
 * has to name an SSRC before it is measured.
 */
#include "cloud/rtc/receive/RtcQueueDelay.h"

#include <gst/gst.h>
#include <gst/rtp/gstrtpbuffer.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr qint64 kUs = 1000;

GstPadProbeReturn onPacket(GstPad*, GstPadProbeInfo* info, gpointer self) {
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    if (!buffer || !gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) {
        return GST_PAD_PROBE_OK;
    }
    const quint32 ssrc = gst_rtp_buffer_get_ssrc(&rtp);
    const quint32 time = gst_rtp_buffer_get_timestamp(&rtp);
    gst_rtp_buffer_unmap(&rtp);
    // The readers have to be given times of this same monotonic clock, in microseconds.
    static_cast<RtcQueueDelay*>(self)->packet(ssrc, time, 0, g_get_monotonic_time(),
                                              int(gst_buffer_get_size(buffer)));
    return GST_PAD_PROBE_OK;
}

} // namespace

// Jitter buffers made before this call raise no signal and are not measured. Signal and probes
// hold this object as a bare pointer, so it has to outlive them.
void RtcQueueDelay::watch(GstElement* webrtc) {
    GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin");
    if (!rtpbin) {
        return;
    }
    g_signal_connect(rtpbin, "new-jitterbuffer", G_CALLBACK(&RtcQueueDelay::onNewJitterBuffer), this);
    gst_object_unref(rtpbin);
}

// Measured where the packets enter their jitter buffer: as they came off the network (decrypted),
// retransmissions among them.
void RtcQueueDelay::onNewJitterBuffer(GstElement*, GstElement* buffer, unsigned, unsigned, void* self) {
    if (GstPad* sink = gst_element_get_static_pad(buffer, "sink")) {
        gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER, &onPacket, self, nullptr);
        gst_object_unref(sink);
    }
}

// Makes this packet the origin: its RTP time counts as 0 and its delay is its bare arrival. Delays
// mean something only against others of the same origin, so recent delays and buckets are reset
// together.
void RtcQueueDelay::restart(Stream& s, quint32 rtpTime, int clockRate, qint64 arrivalUs) {
    s.clockRate = clockRate;
    s.lastRtp = rtpTime;
    s.extendedRtp = 0;
    s.recent.clear();
    // The maximum marks a bucket without packets, which then cannot win in baseOf().
    std::fill(std::begin(s.bucketMin), std::end(s.bucketMin), std::numeric_limits<qint64>::max());
    s.bucket = 0;
    s.bucketStartUs = arrivalUs;
}

qint64 RtcQueueDelay::baseOf(const Stream& s) {
    return *std::min_element(std::begin(s.bucketMin), std::end(s.bucketMin));
}

void RtcQueueDelay::setClockRates(const QHash<quint32, int>& rates) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clockRates.insert(rates);
}

void RtcQueueDelay::packet(quint32 ssrc, quint32 rtpTime, int clockRate, qint64 arrivalUs, int bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (clockRate <= 0) {
        clockRate = m_clockRates.value(ssrc);
        if (clockRate <= 0) {
            return;
        }
    }
    // A new entry has clock rate 0, unlike the rates let through above, so a first packet goes
    // through restart(), which fills bucketMin.
    Stream& s = m_streams[ssrc];
    if (s.clockRate != clockRate || arrivalUs - s.lastArrivalUs > kSilentMs * kUs) {
        restart(s, rtpTime, clockRate, arrivalUs);
    }
    // The signed difference carries the time over the 32-bit wrap and lets a reordered packet step
    // back: from 4294967290 to 10 is +16.
    s.extendedRtp += qint32(rtpTime - s.lastRtp);
    s.lastRtp = rtpTime;
    // At 90 kHz, 3000 ticks past the origin take 33333 us off the arrival.
    qint64 delay = arrivalUs - s.extendedRtp * 1000000 / clockRate;
    const qint64 base = baseOf(s);
    if (base != std::numeric_limits<qint64>::max() && std::abs(delay - base) > kImplausibleMs * kUs) {
        restart(s, rtpTime, clockRate, arrivalUs);
        delay = arrivalUs;
    }
    // The new bucket overwrites the oldest minimum, so a low delay of long ago leaves the base and
    // a lasting change of path stops counting as a queue.
    if (arrivalUs - s.bucketStartUs >= kBaseBucketMs * kUs) {
        s.bucket = (s.bucket + 1) % kBaseBuckets;
        s.bucketMin[s.bucket] = delay;
        s.bucketStartUs = arrivalUs;
    } else {
        s.bucketMin[s.bucket] = std::min(s.bucketMin[s.bucket], delay);
    }
    s.recent.emplace_back(arrivalUs, delay);
    while (!s.recent.empty() && s.recent.front().first < arrivalUs - kFloorWindowMs * kUs) {
        s.recent.pop_front();
    }
    s.lastArrivalUs = arrivalUs;
    m_arrivals.emplace_back(arrivalUs, clockRate == 90000 ? bytes : -bytes);
    while (!m_arrivals.empty() && m_arrivals.front().first <= arrivalUs - kRateWindowMs * kUs) {
        m_arrivals.pop_front();
    }
}

void RtcQueueDelay::receivedKbps(qint64 nowUs, int* videoKbps, int* otherKbps) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Also pruned here, since packet() prunes only when something arrives and a silent connection
    // would keep its last rate.
    while (!m_arrivals.empty() && m_arrivals.front().first <= nowUs - kRateWindowMs * kUs) {
        m_arrivals.pop_front();
    }
    qint64 video = 0;
    qint64 other = 0;
    for (const auto& [arrival, bytes] : m_arrivals) {
        (bytes >= 0 ? video : other) += std::abs(bytes);
    }
    *videoKbps = int(video * 8 / kRateWindowMs);
    *otherKbps = int(other * 8 / kRateWindowMs);
}

int RtcQueueDelay::queueMs(qint64 nowUs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<qint64> queues;
    for (Stream& s : m_streams) {
        if (s.clockRate <= 0 || nowUs - s.lastArrivalUs > kSilentMs * kUs) {
            continue;
        }
        while (!s.recent.empty() && s.recent.front().first < nowUs - kFloorWindowMs * kUs) {
            s.recent.pop_front();
        }
        if (s.recent.empty()) {
            continue;
        }
        qint64 floor = std::numeric_limits<qint64>::max();
        for (const auto& [arrival, delay] : s.recent) {
            floor = std::min(floor, delay);
        }
        queues.push_back(std::max<qint64>(0, floor - baseOf(s)));
    }
    if (queues.empty()) {
        return -1;
    }
    // The lower median: with a member's sound and video alone, both must be held.
    const auto middle = queues.begin() + (queues.size() - 1) / 2;
    // With queues of 5, 40, 90 and 200 ms the index is (4 - 1) / 2 = 1, which gives 40.
    std::nth_element(queues.begin(), middle, queues.end());
    return int(*middle / kUs);
}
