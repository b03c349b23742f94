/*
 * Turns a WAV file into one mono track of floats and measures how loud a stretch of it is.
 * read_wave() walks the chunks, takes the sample layout from "fmt " and uses it to decode the
 * first "data" chunk, so "fmt " has to come first. A file that cannot be read or is not RIFF gives
 * an empty Wave, for which rms() returns 0.
 */
#pragma once
// A WAV file as mono samples (-1..1), as OpenAL Soft's wave-file backend
// writes what was played; RMS over a stretch of seconds.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gb::test {

struct Wave {
    int rate = 0;
    std::vector<float> samples;

    // At a rate of 48000, 0.5 to 1.0 covers samples 24000 up to but not including 48000. The end
    // is cut to what was recorded; `to` must not be negative.
    float rms(double from, double to) const {
        const auto a = static_cast<std::size_t>(std::max(0.0, from) * rate);
        const auto b = std::min(samples.size(), static_cast<std::size_t>(to * rate));
        // Also keeps the unsigned b - a from wrapping and the division from being by zero.
        if (b <= a) return 0;
        double sum = 0;
        for (std::size_t i = a; i < b; ++i) sum += samples[i] * samples[i];
        return static_cast<float>(std::sqrt(sum / static_cast<double>(b - a)));
    }
};

inline Wave read_wave(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wave wave;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return wave;
    int format = 0, channels = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const std::string id = bytes.substr(at, 4);
        const char* body = bytes.data() + at + 8;
        if (id == "fmt ") {
            std::uint16_t f = 0, c = 0, b = 0;
            std::uint32_t r = 0;
            std::memcpy(&f, body, 2);
            std::memcpy(&c, body + 2, 2);
            std::memcpy(&r, body + 4, 4);
            std::memcpy(&b, body + 14, 2);
            format = f == 0xFFFE ? (b == 32 ? 3 : 1) : f;  // extensible: float when 32 bits here
            channels = c;
            wave.rate = static_cast<int>(r);
            bits = b;
        } else if (id == "data") {
            // The writer may not have patched the size when killed: take what is there.
            const std::size_t length = std::min<std::size_t>(size ? size : bytes.size(), bytes.size() - at - 8);
            // 16-bit stereo has 4 bytes a frame. Without a "fmt " chunk this is 0 and the loop is
            // skipped; an incomplete last frame is dropped.
            const int frame = channels * bits / 8;
            for (std::size_t i = 0; frame > 0 && i + frame <= length; i += frame) {
                float mixed = 0;
                for (int c = 0; c < channels; ++c) {
                    const char* s = body + i + c * bits / 8;
                    if (format == 3 && bits == 32) {
                        float v;
                        std::memcpy(&v, s, 4);
                        mixed += v;
                    } else if (bits == 16) {
                        std::int16_t v;
                        std::memcpy(&v, s, 2);
                        mixed += v / 32768.0f;
                    } else if (bits == 8) {
                        // 8-bit samples are unsigned around 128: 0 becomes -1 and 255 about 0.99.
                        mixed += (static_cast<unsigned char>(*s) - 128) / 128.0f;
                    }
                }
                // The mean of the channels keeps the result within -1..1.
                wave.samples.push_back(mixed / static_cast<float>(channels));
            }
            break;
        }
        // Chunks are padded to an even length: a size of 5 advances 14 bytes.
        at += 8 + size + (size & 1);
    }
    return wave;
}

}  // namespace gb::test
