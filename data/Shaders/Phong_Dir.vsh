// Per-pixel lighting, light passes: besides the position and both texture coordinate sets, the
// world position (vTexCoord2) and world normal (vTexCoord3) for the pixel stage.
uniform mat4 matWorldViewProj;
uniform mat4 matWorld;

void main()
{
    vec4 p = vec4(inPosition.xyz, 1.0);
    gl_Position = p * matWorldViewProj;
    vColor0 = vec4(1.0);
    vTexCoord0 = inTexCoord0;
    vTexCoord1 = inTexCoord1;
    vTexCoord2 = vec4((p * matWorld).xyz, 1.0);
    vTexCoord3 = vec4((vec4(inNormal, 0.0) * matWorld).xyz, 0.0);
}
