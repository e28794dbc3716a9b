// An SPI master, mode 0 to 3, 8-bit words: a clock divider, an edge
// counter, a transmit and a receive shift register and a controller of
// four states.
module spi_master (
    input  wire       clk,
    input  wire       rst,
    input  wire       start,
    input  wire       cpol,
    input  wire       cpha,
    input  wire [3:0] clk_div,
    input  wire [7:0] tx_data,
    input  wire       miso,
    output wire       sclk,
    output wire       mosi,
    output wire       cs_n,
    output wire       done,
    output wire [7:0] rx_data
);
  localparam IDLE = 2'd0, LEAD = 2'd1, XFER = 2'd2, TRAIL = 2'd3;

  reg [1:0] state;
  reg [3:0] div;
  reg [4:0] edges;    // SCLK edges left in the word
  reg [7:0] tx;
  reg [7:0] rx;
  reg       sck;
  reg       fin;
  reg       mode_cpha;

  wire tick = div == clk_div;

  always @(posedge clk) begin
    if (rst) begin
      state <= IDLE;
      div <= 4'd0;
      edges <= 5'd0;
      tx <= 8'd0;
      rx <= 8'd0;
      sck <= 1'b0;
      fin <= 1'b0;
      mode_cpha <= 1'b0;
    end else begin
      fin <= 1'b0;
      if (state == IDLE || tick) div <= 4'd0;
      else div <= div + 4'd1;
      case (state)
        IDLE: begin
          sck <= cpol;
          if (start) begin
            state <= LEAD;
            tx <= tx_data;
            mode_cpha <= cpha;
            edges <= 5'd16;
          end
        end
        LEAD: if (tick) state <= XFER;
        XFER: if (tick) begin
          sck <= ~sck;
          edges <= edges - 5'd1;
          // Sample on the first edge of a bit in mode CPHA 0, on the
          // second in mode CPHA 1; shift on the other.
          if (edges[0] == mode_cpha) rx <= {rx[6:0], miso};
          else tx <= {tx[6:0], 1'b0};
          if (edges == 5'd1) state <= TRAIL;
        end
        TRAIL: if (tick) begin
          state <= IDLE;
          fin <= 1'b1;
        end
      endcase
    end
  end

  assign sclk = sck;
  assign mosi = tx[7];
  assign cs_n = state == IDLE;
  assign done = fin;
  assign rx_data = rx;
endmodule
