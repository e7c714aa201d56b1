// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the disc inscribed in the item, with a one-pixel soft edge.
#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float edge; // one pixel, in texture coordinates
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    float d = length(qt_TexCoord0 - vec2(0.5));
    float inside = 1.0 - smoothstep(0.5 - edge, 0.5, d);
    fragColor = texture(source, qt_TexCoord0) * inside * qt_Opacity;
}
