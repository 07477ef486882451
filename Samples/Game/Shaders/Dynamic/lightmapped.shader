@OpenGL2.Vertex
#version 120
// The default shader's lighting scaled by the surface's lightmap: the light baked for
// the second texture coordinates, bound to unit 3. A white lightmap draws as the default
// shader does; a scene's brushes carry theirs.
uniform mat4 projectioncameramatrix;
uniform mat4 camerainversematrix;
uniform mat4 entitymatrix;
uniform vec4 materialcolordiffuse;
attribute vec3 vertex_position;
attribute vec3 vertex_normal;
attribute vec4 vertex_color;
attribute vec2 vertex_texcoords1;
varying vec4 ex_color;
varying vec3 ex_position;
varying vec3 ex_normal;
varying vec2 ex_texcoords1;

void main()
{
    // The instance colour travels in the w components of the matrix's rows, which
    // arrive here as its columns; they must be the identity's before it transforms.
    mat4 entity = entitymatrix;
    vec4 instancecolor = vec4(entity[0][3], entity[1][3], entity[2][3], entity[3][3]);
    entity[0][3] = 0.0;
    entity[1][3] = 0.0;
    entity[2][3] = 0.0;
    entity[3][3] = 1.0;
    vec4 world = entity * vec4(vertex_position, 1.0);
    gl_Position = projectioncameramatrix * world;
    // Lights arrive in camera space.
    ex_position = (camerainversematrix * world).xyz;
    ex_normal = (camerainversematrix * (entity * vec4(vertex_normal, 0.0))).xyz;
    // Vertex colours are stored inverted, so that an absent colour array reads white.
    ex_color = materialcolordiffuse * instancecolor * vec4(1.0 - vertex_color.rgb, vertex_color.a);
    ex_texcoords1 = vertex_texcoords1;
}
@OpenGL2.Fragment
#version 120
uniform vec4 materialcolorspecular;
uniform float lightrange[4];
uniform vec2 lightingconeanglescos[4];
uniform vec3 lightdirection[4];
uniform vec4 lightposition[4];
uniform vec4 lightcolor[4];
uniform vec4 lightspecular[4];
uniform vec4 lighting_ambient;
uniform sampler2D texture3;
varying vec4 ex_color;
varying vec3 ex_position;
varying vec3 ex_normal;
varying vec2 ex_texcoords1;

void main()
{
    vec3 normal = normalize(ex_normal);
    vec3 toeye = normalize(-ex_position);
    vec3 diffuse = lighting_ambient.rgb;
    vec3 specular = vec3(0.0);
    for (int n = 0; n < 4; ++n)
    {
        // A position with w 0 is a directional light, which shines along its z axis.
        vec3 tolight = -lightdirection[n];
        float attenuation = 1.0;
        if (lightposition[n].w != 0.0)
        {
            vec3 offset = lightposition[n].xyz - ex_position;
            float distance = length(offset);
            tolight = offset / max(distance, 0.0001);
            attenuation = clamp(1.0 - distance / max(lightrange[n], 0.0001), 0.0, 1.0);
            // Spot lights give the cosines of their outer and inner cone angles; point
            // lights those of two zero angles. An inner angle as wide as the outer one or
            // wider leaves the edge hard, at the outer angle.
            vec2 cone = lightingconeanglescos[n];
            if (cone != vec2(1.0))
            {
                float along = dot(-tolight, normalize(lightdirection[n]));
                attenuation *= cone.y > cone.x ? smoothstep(cone.x, cone.y, along) : step(cone.x, along);
            }
        }
        float lambert = max(dot(normal, tolight), 0.0);
        diffuse += lightcolor[n].rgb * lambert * attenuation;
        float highlight = pow(max(dot(normal, normalize(tolight + toeye)), 0.0), 32.0);
        specular += lightspecular[n].rgb * highlight * attenuation * step(0.0001, lambert);
    }
    vec3 baked = texture2D(texture3, ex_texcoords1).rgb;
    gl_FragColor = vec4((ex_color.rgb * diffuse + specular * materialcolorspecular.rgb) * baked, ex_color.a);
}
