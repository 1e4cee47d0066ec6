package com.corvane.android.vopa.vision;

/**
 * Turns a shaky sequence of frames into stable images or crop rectangles.
 *
 * <p>The calls come in this order:
 *
 * <ol>
 *   <li>{@link #init} and any of the settings;
 *   <li>{@link #addImage} for every frame;
 *   <li>{@link #getStableImage} with the same frames again, or {@link #getStableRect}, or both;
 *   <li>{@link #clear} for another sequence, or {@link #release}.
 * </ol>
 *
 * <p>Nothing is freed by the garbage collector: the caller releases the stabiliser and every {@link
 * Image}, and uses no handle afterwards. No method throws; a failure is logged, returns 0 or
 * nothing, and leaves the stabiliser usable. Use a stabiliser from one thread at a time.
 */
public final class ImageSequenceStabilizer {
  /** Measures shifts only and samples the nearest pixel. The fastest, and the default. */
  public static final int TRANSFORMATION_PHASE_CORRELATION = 0;
  /** Matches keypoints and samples bilinearly. */
  public static final int TRANSFORMATION_FEATURES_BILINEAR = 1;
  /** Matches keypoints and samples the nearest pixel. */
  public static final int TRANSFORMATION_FEATURES_NEAREST = 2;
  /**
   * Measures shift and roll on a grid of phase correlations and samples bilinearly. Neighbouring
   * frames must overlap by 192 pixels each way.
   */
  public static final int TRANSFORMATION_GRID_PHASE = 3;
  /** Measures shift and roll on a grid of mutual-information searches and samples bilinearly. */
  public static final int TRANSFORMATION_GRID_MUTUAL_INFO = 4;

  /** Each crop sits at its frame's own step. */
  public static final int SMOOTHING_NONE = 0;
  /** Moves the crops towards the middle of what all frames show. */
  public static final int SMOOTHING_TO_CENTER = 1;
  /** Moves the crops towards the first frame. */
  public static final int SMOOTHING_TO_FIRST_FRAME = 2;
  /** Shows one piece of the scene, as from a tripod; whole frames when the camera pans. */
  public static final int SMOOTHING_GROUP_NEAREST = 3;
  /** Leaves the least motion from each frame to the next. */
  public static final int SMOOTHING_MARKOV_CHAIN = 4;
  /** The same as {@link #SMOOTHING_GROUP_NEAREST}. */
  public static final int SMOOTHING_DEFAULT = 5;

  static {
    System.loadLibrary("vopa_imagesequencestabilizer");
  }

  private ImageSequenceStabilizer() {}

  /** Returns a new stabiliser with 640 x 480 stable images, or 0 when memory is short. */
  public static native long init();

  /** Destroys the stabiliser and returns 1, or -1 for the handle 0. Its images stay valid. */
  public static native int release(long handle);

  /** Forgets the sequence and keeps the settings. */
  public static native void clear(long handle);

  /**
   * Appends a frame, which the caller may release at once. A frame whose size differs from the
   * first one's spoils the sequence: nothing more goes in or comes out until {@link #clear}.
   */
  public static native void addImage(long handle, long image);

  /**
   * Returns the next stable image, in the frame's format, or 0 for a frame that was refused and
   * after the last one. Read it with {@link Image#getData} and free it with {@link Image#release}.
   *
   * @param image the frame that was added at this place of the sequence
   */
  public static native long getStableImage(long handle, long image);

  /**
   * Writes the crop of the next accepted frame, its roll left out, and returns 1; 0 when there is
   * none. Rectangles are counted apart from stable images.
   *
   * @param rect receives left, top, right and bottom in the frame's pixels
   */
  public static native int getStableRect(long handle, int[] rect);

  /** Sets the size of the stable images, from 1 to 32767 pixels a side. */
  public static native void setStableImageSize(long handle, int width, int height);

  /** Chooses a {@code TRANSFORMATION_} code for the frames added from now on. */
  public static native void setTransformationCalculationType(long handle, int type);

  /** Chooses a {@code SMOOTHING_} code. Call it before the first result. */
  public static native void setSmoothingType(long handle, int type);

  /**
   * On, the default smoother gives its crops the aspect of the stable images, and every crop is
   * stretched over the whole image. Off (the default), a crop keeps its own aspect and the stable
   * image shows its middle.
   */
  public static native void useFixedAspect(long handle, boolean on);

  /** On, the motion is measured on what stands out in each frame, so that the crop follows it. */
  public static native void useSalientRegion(long handle, boolean on);
}
