/*
 * An RGBA colour of four floats that starts as opaque white and equals another only when all four
 * channels match.
 */
#pragma once

struct Color {
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;

    Color() = default;
    Color(float red, float green, float blue, float alpha) : red(red), green(green), blue(blue), alpha(alpha) {}

    // Alpha stays as it was.
    void set(float r, float g, float b)
    {
        red = r;
        green = g;
        blue = b;
    }

    bool operator==(const Color&) const = default;
};
