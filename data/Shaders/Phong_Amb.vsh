// Per-pixel lighting, ambient pass: positions through "matWorldViewProj" and both texture
// coordinate sets; the colour is all in the pixel stage.
uniform mat4 matWorldViewProj;

void main()
{
    gl_Position = vec4(inPosition.xyz, 1.0) * matWorldViewProj;
    vColor0 = vec4(1.0);
    vTexCoord0 = inTexCoord0;
    vTexCoord1 = inTexCoord1;
}
