import java.awt.Color;
import java.awt.Graphics2D;
import java.awt.RenderingHints;
import java.awt.geom.AffineTransform;
import java.awt.geom.Ellipse2D;
import java.awt.geom.Rectangle2D;
import java.awt.image.BufferedImage;
import java.util.Random;

/** A heap of coloured shapes, filmed by a hand that sways and trembles. */
final class ShakyClip implements Clip {
  private static final int WIDTH = 640;
  private static final int HEIGHT = 480;
  private static final int MARGIN = 48;
  private static final int LENGTH = 40;

  private final BufferedImage scene =
      new BufferedImage(WIDTH + 2 * MARGIN, HEIGHT + 2 * MARGIN, BufferedImage.TYPE_INT_RGB);
  private final AffineTransform[] sceneToFrame = new AffineTransform[LENGTH];

  ShakyClip() {
    Random random = new Random(7);
    paintScene(random);
    for (int i = 0; i < LENGTH; i++) {
      double phase = 2 * Math.PI * i / LENGTH;
      double x = 10 * Math.sin(phase) + 4 * random.nextGaussian();
      double y = 8 * Math.cos(2 * phase) + 4 * random.nextGaussian();
      sceneToFrame[i] = AffineTransform.getTranslateInstance(x - MARGIN, y - MARGIN);
    }
  }

  private void paintScene(Random random) {
    Graphics2D canvas = scene.createGraphics();
    canvas.setRenderingHint(RenderingHints.KEY_ANTIALIASING, RenderingHints.VALUE_ANTIALIAS_ON);
    for (int i = 0; i < 6000; i++) {
      // Many small shapes and a few large ones, as in a photograph.
      double side = Math.min(12 / Math.sqrt(1 - random.nextDouble()), 160);
      double x = random.nextInt(scene.getWidth()) - side / 2;
      double y = random.nextInt(scene.getHeight()) - side / 2;
      float hue = (float) (x + y) / 1600 + 0.25f * random.nextFloat();
      canvas.setColor(Color.getHSBColor(hue, 0.55f, 0.25f + 0.75f * random.nextFloat()));
      canvas.fill(i % 2 == 0 ? new Ellipse2D.Double(x, y, side, side)
                             : new Rectangle2D.Double(x, y, side, side));
    }
    canvas.dispose();
  }

  @Override
  public int length() {
    return LENGTH;
  }

  @Override
  public BufferedImage frame(int index) {
    BufferedImage frame = new BufferedImage(WIDTH, HEIGHT, BufferedImage.TYPE_INT_RGB);
    Graphics2D canvas = frame.createGraphics();
    canvas.setRenderingHint(
        RenderingHints.KEY_INTERPOLATION, RenderingHints.VALUE_INTERPOLATION_BILINEAR);
    canvas.drawImage(scene, sceneToFrame[index], null);
    canvas.dispose();
    return frame;
  }
}
