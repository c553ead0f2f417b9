// Runs before the player (--pre-js). The emulation's lighting shaders take every light as a
// direction (its position, normalised), while the effects' lights stand at points: GL lights each
// vertex from the direction from the vertex to the light. The emulation's vertex shaders get GL's
// rule here, on their way to WebGL; a light with w = 0 stays a direction.
(function () {
  if (typeof WebGL2RenderingContext === 'undefined') return;
  const shaderSource = WebGL2RenderingContext.prototype.shaderSource;
  WebGL2RenderingContext.prototype.shaderSource = function (shader, source) {
    const lit = source.replace(/normalize\(u_lightPosition(\d)\)\.xyz/g,
                               'normalize(u_lightPosition$1.xyz - u_lightPosition$1.w * (u_modelView * a_position).xyz)');
    return shaderSource.call(this, shader, lit);
  };
})();
